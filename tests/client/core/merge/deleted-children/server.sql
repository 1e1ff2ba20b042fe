delete from CARDSUBSCRIPTION where ID in (1, 3, 4);
update CARDSUBSCRIPTION set AMOUNT = 5 where ID = 2;
