update WEB set PASS = 'pw1-local' where ID = 1;
update CREDITCARD set PIN = '9999' where ID = 1;
update CARDSUBSCRIPTION set AMOUNT = 12.5 where ID = 1;
