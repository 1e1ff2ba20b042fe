-- Equal new rows on both sides, under one ID or two; both saved Desk in the computer
-- editing way, which writes its rows anew, changing other fields.
insert into WEB (ID, NAME, URL) values (2, 'Forum', 'https://forum.example');
insert into BANKACCOUNT (ID, NAME, IBAN) values (2, 'Savings', 'DE89370400440532013000');
update PCOMPUTER set CPU = 'i7' where ID = 1;
delete from COMPUTERIP where RID = 1;
delete from COMPUTERPASSWORD where RID = 1;
insert into COMPUTERIP (ID, RID, NAME, IP) values (2, 1, 'eth0', '10.0.0.2');
insert into COMPUTERPASSWORD (ID, RID, NAME, user, pass) values (2, 1, 'root', 'root', 'toor');
