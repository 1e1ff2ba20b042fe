insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER, PIN) values (1, 'Visa main', 'Visa', '4111111111111111', '4321');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (1, 1, 'Music');
insert into BANKACCOUNT (ID, NAME, IBAN) values (3, 'Salary', 'BG80BNBG96611020345678');
