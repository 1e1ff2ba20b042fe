insert into WEB (ID, NAME, PASS) values (1, 'Mail', 'pw1'), (2, 'Shop', 'pw2'), (3, 'Forum', 'pw3');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values
  (1, 'Visa main', 'Visa', '4111111111111111'),
  (2, 'MC', 'Mastercard', '5500000000000004');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (1, 1, 'Music'), (2, 1, 'News'), (3, 2, 'Cloud');
insert into BANKACCOUNT (ID, NAME, IBAN) values (1, 'Salary', 'BG80BNBG96611020345678');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Desk', 'desk.lan');
insert into COMPUTERIP (ID, RID, NAME, IP) values (1, 1, 'eth0', '10.0.0.2');
insert into COMPUTERPASSWORD (ID, RID, NAME, user) values (1, 1, 'root', 'root');
