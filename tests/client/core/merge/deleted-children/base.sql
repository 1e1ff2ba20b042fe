insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values (1, 'Visa main', 'Visa', '4111111111111111');
insert into CARDSUBSCRIPTION (ID, CARDID, Name, AMOUNT) values
  (1, 1, 'Music', 9.99), (2, 1, 'News', 4.5), (3, 1, 'Cloud', 2), (4, 1, 'Video', 7);
