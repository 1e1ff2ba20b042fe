insert into BANKACCOUNT (NAME, IBAN) values ('Savings', 'DE89370400440532013000');
insert into PCOMPUTER (NAME, HOST) values ('Laptop', 'lap.lan');
insert into COMPUTERIP (RID, NAME, IP) values (2, 'eth0', '10.0.0.7');
insert into COMPUTERPASSWORD (RID, NAME, user) values (2, 'admin', 'ivan');
insert into CARDSUBSCRIPTION (CARDID, Name, CURRENCY) values (1, 'News', 'EUR');
