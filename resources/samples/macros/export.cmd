/* export.cmd [FILE]: writes the user list as CSV to FILE (default users.csv in the current
   directory), one line per user after a header line; "-" writes it to standard output. Texts
   keep the user file's code page (437); zarnpm-run converts standard output for the
   terminal. */
parse arg file
file = strip(file)
if file = '' then file = 'users.csv'
if file \= '-' then do
  if stream(file, 'c', 'open write replace') \= 'READY:' then do
    say 'Cannot write' file
    exit 1
  end
end
call put 'Index,Name,Alias,Location,Phone,Privilege,Keys,Calls,LastCall,Credit,Debit,' ||,
         'Flags,Expiry,Uploads,Downloads'
n = ZRN_QueryUserCount()
do i = 0 to n - 1
  call put i','csv(ZRN_QueryName(i))','csv(ZRN_QueryAlias(i))','csv(ZRN_QueryLocation(i))',' ||,
           csv(ZRN_QueryPhone(i))','ZRN_QueryPriviledge(i)','csv(ZRN_QueryKeys(i))',' ||,
           ZRN_QuerySysCalls(i)','ZRN_QueryLastCallDate(i)','ZRN_QueryCredit(i)',' ||,
           ZRN_QueryDebit(i)','csv(ZRN_QueryFlags(i))','csv(ZRN_QueryExpiryInfo(i))',' ||,
           ZRN_QueryUploads(i)','ZRN_QueryDownloads(i)
end
if file \= '-' then do
  call stream file, 'c', 'close'
  say 'Wrote' n 'users to' file
end
exit 0

put: procedure expose file
  if file = '-' then say arg(1)
  else call lineout file, arg(1)
  return

/* A CSV field: in double quotes, with each double quote doubled. A text a spreadsheet would
   take for a formula gets a leading apostrophe: the names come from the callers. */
csv: procedure
  text = arg(1)
  if text \= '' & pos(left(text, 1), '=+-@' || '09'x || '0D'x) > 0 then text = "'" || text
  return '"' || changestr('"', text, '""') || '"'
