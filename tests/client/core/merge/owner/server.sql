-- The owner row changed on both sides.
update MASTERPASSWORD set PORT = 21200;
