-- A file made before the card holder existed: the column stands last.
drop table CREDITCARD;
create table CREDITCARD (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, Name Char(200),
  CARDTYPE char(100) Not Null, CARDNUMBER char(16) Not Null, CARDVALID char(5), CVC char(3),
  PIN char(4), COMMENT CHAR(500), CARDHOLDER CHAR(300));
insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, COMMENT, CARDHOLDER) values
  (2, 'Old card', 'MC', '5555555555554444', 'kept', NULL);
