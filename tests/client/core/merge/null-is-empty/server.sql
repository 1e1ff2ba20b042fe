-- Here an editor saved empty texts as '' where the base has NULL.
update WEB set URL = 'https://mail.example' where ID = 1;
update WEB set URL = 'https://shop.example' where ID = 2;
insert into WEB (ID, NAME, URL) values (3, 'Forum', NULL);
