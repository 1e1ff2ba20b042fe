insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (2, 'My MC', 'Mastercard', '5500000000000004');
update CREDITCARD set CARDNUMBER = '4222222222222222' where ID = 1;
insert into BANKACCOUNT (ID, NAME, IBAN) values (5, 'Savings', 'DE89370400440532013000'), (6, 'Wallet', NULL);
insert into PCOMPUTER (ID, NAME, HOST, CPU) values (4, 'Laptop', 'lap.lan', 'i5');
