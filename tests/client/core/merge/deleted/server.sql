-- Deletions against changes, of records and of their children; an orphan on each side.
delete from WEB where ID in (1, 3);
update WEB set PASS = 'pw2-server' where ID = 2;
delete from COMPUTERIP where RID = 1;
delete from COMPUTERPASSWORD where RID = 1;
delete from PCOMPUTER where ID = 1;
delete from BANKACCOUNT where ID = 1;
insert into CARDSUBSCRIPTION (ID, CARDID, Name) values (4, 2, 'Lounge');
insert into COMPUTERIP (ID, RID, NAME, IP) values (9, 42, 'orphan', '10.9.9.9');
