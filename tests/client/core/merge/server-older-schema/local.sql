insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER, CARDHOLDER) values
  (1, 'Visa main', 'Visa', '4111111111111111', NULL),
  (2, 'MC', 'Mastercard', '5500000000000004', 'IVAN PETROV');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (1, 1, 'Music');
