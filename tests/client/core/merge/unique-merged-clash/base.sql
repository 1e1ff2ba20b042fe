insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values
  (1, 'Visa main', 'Visa', '4111111111111111'),
  (2, 'MC', 'Mastercard', '5500000000000004');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Desk', 'desk.lan'), (2, 'Laptop', 'lap.lan');
