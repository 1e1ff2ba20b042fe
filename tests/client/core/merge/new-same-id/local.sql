insert into WEB (ID, NAME, URL) values (3, 'Forum', 'https://forum.example');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (2, 'Amex', 'Amex', '378282246310005');
insert into CARDSUBSCRIPTION (ID, CARDID, Name, CURRENCY) values
  (2, 2, 'Travel', 'USD'),
  (3, 2, 'Lounge', 'USD');
