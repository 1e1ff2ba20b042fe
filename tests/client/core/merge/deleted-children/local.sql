delete from CARDSUBSCRIPTION where ID in (2, 3);
update CARDSUBSCRIPTION set AMOUNT = 8 where ID = 4;
