update CREDITCARD set PIN = '1111' where ID = 1;
