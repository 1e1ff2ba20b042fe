delete from WEB where ID in (2, 3);
delete from CARDSUBSCRIPTION where CARDID = 1;
delete from CREDITCARD where ID in (1, 2);
update COMPUTERIP set IP = '10.0.0.3' where ID = 1;
update BANKACCOUNT set NAME = 'Salary account' where ID = 1;
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (8, 99, 'orphan');
