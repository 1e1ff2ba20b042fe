-- Mail and Music changed in other fields on each side; the PIN alike on both.
update WEB set URL = 'https://mail.example/server' where ID = 1;
update CREDITCARD set PIN = '9999' where ID = 1;
update CARDSUBSCRIPTION set Plan = 'Family' where ID = 1;
