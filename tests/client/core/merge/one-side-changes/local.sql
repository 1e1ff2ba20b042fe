update WEB set URL = 'https://shop.example/new' where ID = 2;
update COMPUTERIP set IP = '10.0.0.3' where ID = 1;
update BANKACCOUNT set NAME = 'Salary account' where ID = 1;
