insert into WEB (ID, NAME, URL) values (1, 'Mail', 'https://mail.example'), (2, 'Forum', 'https://forum.example');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (1, 'Visa main', 'Visa', '4111111111111111');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (1, 1, 'Music'), (2, 1, 'News');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Laptop', 'lap.lan');
insert into COMPUTERIP (ID, RID, NAME, IP) values (1, 1, 'wlan0', '10.0.0.7');
insert into COMPUTERPASSWORD (ID, RID, NAME, user) values (1, 1, 'admin', 'ivan');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (2, 'Amex', 'Amex', '378282246310005');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (4, 2, 'Lounge');
insert into BANKACCOUNT (ID, NAME, IBAN) values (1, 'Salary', 'BG80BNBG96611020345678');
