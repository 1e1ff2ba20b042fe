-- The amount of Music changed differently on both sides, News only there.
update CARDSUBSCRIPTION set AMOUNT = 10.99 where ID = 1;
update CARDSUBSCRIPTION set Plan = 'Digital' where ID = 2;
