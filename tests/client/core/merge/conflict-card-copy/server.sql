-- The PIN changed differently on both sides; here a subscription was added.
update CREDITCARD set PIN = '1111' where ID = 1;
