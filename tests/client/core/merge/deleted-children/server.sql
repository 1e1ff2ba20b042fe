-- Music deleted there, unchanged here; News deleted here, changed there; Cloud
-- deleted on both; Video deleted there, changed here.
delete from CARDSUBSCRIPTION where ID in (1, 3, 4);
update CARDSUBSCRIPTION set AMOUNT = 5 where ID = 2;
