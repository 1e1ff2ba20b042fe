insert into WEB (ID, NAME, URL) values (1, 'Mail', 'https://mail.example');
insert into PCOMPUTER (ID, NAME, HOST, CPU, RAM) values (1, 'Desk', 'desk.lan', 'i5', '8 GB');
insert into COMPUTERIP (ID, RID, NAME, IP) values (1, 1, 'eth0', '10.0.0.2');
insert into COMPUTERPASSWORD (ID, RID, NAME, user, pass) values (1, 1, 'root', 'root', 'toor');
