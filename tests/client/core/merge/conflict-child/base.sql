insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (1, 'Visa main', 'Visa', '4111111111111111');
insert into CARDSUBSCRIPTION (ID, CARDID, Name, AMOUNT, CURRENCY) values
  (1, 1, 'Music', 9.99, 'EUR'),
  (2, 1, 'News', 4.5, 'EUR');
