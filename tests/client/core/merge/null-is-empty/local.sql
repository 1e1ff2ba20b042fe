update WEB set URL = '', COMMENT = '' where ID = 1;
update WEB set URL = '', COMMENT = 'new' where ID = 2;
insert into WEB (ID, NAME, URL) values (3, 'Forum', '');
