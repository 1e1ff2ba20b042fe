insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (1, 'Visa main', 'Visa', '4111111111111111');
insert into BANKACCOUNT (ID, NAME, IBAN) values (1, 'Salary', 'BG80BNBG96611020345678');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Desk', 'desk.lan');
