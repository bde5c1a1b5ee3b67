\ Runs the word BENCH of the files loaded before this one.
BENCH
