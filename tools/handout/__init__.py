"""tools/hand-out, the puzzle author's tool: from an answer (or a team's
answer each) to the files that players get, checked on their runtimes.

One module a job; tools/hand-out's run() reads as the order of the run.
"""
