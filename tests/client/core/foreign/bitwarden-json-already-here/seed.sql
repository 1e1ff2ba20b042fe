insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT)
  values ('Банка', NULL, NULL, 'клиент', 'another password', 'kept as it was');
insert into CREDITCARD (Name, CARDTYPE, CARDNUMBER) values ('My Visa', 'Visa', '4111111111111111');
