-- Mail and Desk changed differently on both sides (the address of Desk too).
update WEB set PASS = 'pw-server' where ID = 1;
update PCOMPUTER set OS = 'Debian 12' where ID = 1;
update COMPUTERIP set IP = '10.0.0.20' where ID = 1;
