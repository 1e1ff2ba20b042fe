-- Each row changed on one side only.
update WEB set PASS = 'pw1-server' where ID = 1;
update CARDSUBSCRIPTION set AMOUNT = 10.99 where ID = 1;
