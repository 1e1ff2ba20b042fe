-- Records and child rows new on one side, some under IDs the other side gave too.
insert into WEB (NAME, URL) values ('Forum', 'https://forum.example');
insert into CREDITCARD (Name, CARDTYPE, CARDNUMBER) values ('MC', 'Mastercard', '5500000000000004');
insert into CARDSUBSCRIPTION (CARDID, Name, CURRENCY) values (2, 'Cloud', 'USD');
insert into COMPUTERIP (RID, NAME, IP) values (1, 'wlan0', '10.0.0.9');
