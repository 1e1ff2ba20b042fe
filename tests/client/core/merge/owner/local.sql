update MASTERPASSWORD set pass = 'hash-2', Phone = '+359 2 123';
