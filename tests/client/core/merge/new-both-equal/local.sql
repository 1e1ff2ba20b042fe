insert into WEB (ID, NAME, URL) values (2, 'Forum', 'https://forum.example');
insert into BANKACCOUNT (ID, NAME, IBAN) values (7, 'Savings', 'DE89370400440532013000');
update PCOMPUTER set RAM = '16 GB' where ID = 1;
delete from COMPUTERIP where RID = 1;
delete from COMPUTERPASSWORD where RID = 1;
insert into COMPUTERIP (ID, RID, NAME, IP) values (5, 1, 'eth0', '10.0.0.2');
insert into COMPUTERPASSWORD (ID, RID, NAME, user, pass) values (5, 1, 'root', 'root', 'new pass');
