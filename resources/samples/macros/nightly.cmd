/* nightly.cmd [DAYS]: the nightly maintenance, for cron. Flags the users whose last call is
   more than DAYS days ago (default 365, never PERM users; flagold.cmd), resets the downloads
   of today (resetdl.cmd), lists the expired accounts (expired.cmd), then packs the user
   file: the flagged users are removed, their lastread slots cleared, everything is written.
   Ends with 0 when the file was packed; with 1 when it could not be (the board was active,
   or the user file changed meanwhile), and then nothing is written. */
parse arg days .
parse source . . me
here = left(me, lastpos('/', me))
here = changestr("'", here, "''")  /* kept as a quoted string below */
say 'Nightly maintenance,' date() time()
call run 'flagold.cmd', days
call run 'resetdl.cmd', ''
call run 'expired.cmd', ''
if ZRN_PackUsers() \= 'OK' then do
  say 'Could not pack the user file (is the board active?); nothing was written.'
  exit 1
end
say 'Packed: the user file now holds' ZRN_QueryUserCount() 'users.'
exit 0

/* Runs a macro of this directory as a routine; its own exit value stops the night. */
run: procedure expose here
  parse arg name, argument
  interpret "status = '"here || name"'(argument)"
  if status \= 0 then do
    say name 'ended with' status'; nothing was written.'
    exit status
  end
  return
