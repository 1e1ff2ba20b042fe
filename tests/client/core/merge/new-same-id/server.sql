-- Both sides gave ID 3 and card ID 2 to other records; the server's WEB sequence went to 40.
insert into WEB (ID, NAME, URL) values (3, 'Bank portal', 'https://bank.example');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (2, 'MC', 'Mastercard', '5500000000000004');
insert into CARDSUBSCRIPTION (ID, CARDID, Name, CURRENCY) values (2, 2, 'Cloud', 'USD');
update sqlite_sequence set seq = 40 where name = 'WEB';
