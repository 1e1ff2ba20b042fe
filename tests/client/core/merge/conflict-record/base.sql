insert into WEB (ID, NAME, URL, USER, PASS) values
  (1, 'Mail', 'https://mail.example', 'ivan', 'pw1'),
  (2, 'Shop', 'https://shop.example', 'ivan', 'pw2');
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER, PIN) values
  (1, 'Visa main', 'Visa', '4111111111111111', '1234');
insert into CARDSUBSCRIPTION (ID, CARDID, Name, AMOUNT, CURRENCY, SUBDATE) values
  (1, 1, 'Music', 9.99, 'EUR', '2024-01-15');
insert into BANKACCOUNT (ID, NAME, IBAN) values (1, 'Salary', 'BG80BNBG96611020345678');
insert into PCOMPUTER (ID, NAME, HOST) values (1, 'Desk', 'desk.lan');
insert into COMPUTERIP (ID, RID, NAME, IP) values (1, 1, 'eth0', '10.0.0.2');
insert into COMPUTERPASSWORD (ID, RID, NAME, user, pass) values (1, 1, 'root', 'root', 'toor');
