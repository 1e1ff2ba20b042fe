insert into WEB (ID, NAME, URL, COMMENT) values (1, 'Mail', NULL, NULL), (2, 'Shop', NULL, 'old');
