-- No base: Mail under other IDs, ID 2 another record on each side, one card with
-- one equal subscription and one of each side's own, computer 1 another on each
-- side; a card with its subscription and a bank account alike on both sides.
insert into WEB (ID, NAME, URL) values (2, 'Shop', 'https://shop.example'), (5, 'Mail', 'https://mail.example');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (1, 'Visa main', 'Visa', '4111111111111111');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (1, 1, 'Music'), (3, 1, 'Cloud');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Desk', 'desk.lan');
insert into COMPUTERIP (ID, RID, NAME, IP) values (1, 1, 'eth0', '10.0.0.2');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (2, 'Amex', 'Amex', '378282246310005');
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (4, 2, 'Lounge');
insert into BANKACCOUNT (ID, NAME, IBAN) values (1, 'Salary', 'BG80BNBG96611020345678');
