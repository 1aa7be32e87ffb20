# shellcheck shell=bash
# mask SECRETS_FILE FILE: prints FILE with each secret of SECRETS_FILE (one
# a line) masked: every run of 12 or more of its characters in a row, so
# that a change of one character shows no more, wherever a test printed it: as it is,
# escaped or quoted (a backslash before some characters), or as UTF-16 (a
# NUL beside each character). Sourced by tools/hand-out.
mask() {
  perl -e '
    open(my $secret_file, "<:raw", $ARGV[0]) or die "mask: $ARGV[0]: $!\n";
    my @secrets = map { s/[\\\0\n]//gr } <$secret_file>;
    open(my $log, "<:raw", $ARGV[1]) or die "mask: $ARGV[1]: $!\n";
    binmode(STDOUT);
    while (my $line = <$log>) {
      # The line without its backslashes and NULs, and where each byte of
      # that came from.
      my ($bare, @from) = ("");
      for my $i (0 .. length($line) - 1) {
        my $byte = substr($line, $i, 1);
        next if $byte eq "\\" || $byte eq "\0";
        $bare .= $byte;
        push @from, $i;
      }
      my %hidden;
      for my $secret (@secrets) {
        for my $start (0 .. length($secret) - 12) {
          my $piece = substr($secret, $start, 12);
          for (my $at = index($bare, $piece); $at >= 0; $at = index($bare, $piece, $at + 1)) {
            $hidden{$_} = 1 for $from[$at] .. $from[$at + 11];
          }
        }
      }
      substr($line, $_, 1) = "*" for keys %hidden;
      print $line;
    }' "$1" "$2"
}
