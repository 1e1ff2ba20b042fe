update WEB set PASS = 'pw-local', URL = 'https://mail.example/local' where ID = 1;
update PCOMPUTER set OS = 'Fedora 40' where ID = 1;
update COMPUTERIP set IP = '10.0.0.30' where ID = 1;
