/* finduser.cmd: asks for the start of a name (or alias) and shows that user. */
say 'Name to look for?'
parse pull who
i = ZRN_QueryIndex(who)
if i = 'ERROR' then say 'Nobody is called' who
else say ZRN_QueryName(i) '('ZRN_QueryLocation(i)'), last call' ZRN_QueryLastCallDate(i)
exit 0
