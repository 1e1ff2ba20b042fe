insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, CARDHOLDER, COMMENT) values
  (4, 'Visa main', 'Visa', '4111111111111111', '12/29', '123', '0042', 'IVAN PETROV', 'Заплата'),
  (7, 'Amex', 'Amex', '378282246310005', NULL, NULL, NULL, NULL, NULL);
insert into CARDSUBSCRIPTION (ID, CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, COMMENT, SUBDATE, USER, PASS) values
  (1, 4, 'Music', 'Family', 'https://music.example', 12.99, 'EUR', NULL, '2024-02-29', 'ivan', 'pw1'),
  (2, 7, 'Cloud', NULL, NULL, NULL, 'USD', 'yearly', NULL, NULL, NULL),
  (3, 4, 'News', 'Basic', NULL, 0.5, 'BGN', NULL, '1999-12-31', NULL, NULL),
  (6, 99, 'Orphan', NULL, NULL, 1, 'EUR', NULL, NULL, NULL, NULL);
