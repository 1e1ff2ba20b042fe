update CREDITCARD set PIN = '2222' where ID = 1;
insert into CARDSUBSCRIPTION (ID, CARDID, Name, AMOUNT, CURRENCY) values (3, 1, 'News', 4.5, 'EUR');
