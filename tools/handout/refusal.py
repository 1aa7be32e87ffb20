"""The one way the tool says no: a line that names what is wrong."""


class Refusal(Exception):
    """What is wrong, in one line; the tool prints it after "hand-out: "
    and ends with status 1, having made nothing that stays."""
