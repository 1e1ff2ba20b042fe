insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER, PIN) values
  (1, 'Visa main', 'Visa', '4111111111111111', '1234'),
  (2, 'Amex', 'Amex', '378282246310005', NULL);
insert into CARDSUBSCRIPTION (ID, CARDID, Name, AMOUNT, CURRENCY) values
  (1, 1, 'Music', 9.99, 'EUR'),
  (2, 2, 'Cloud', 2, 'USD');
