# fish completion for vop
#
#   vop [-options] <infile|-s> <outfile|-s> <find_string> <replace_string>
#
# Offers the options (each with and without its minus, as vop takes them)
# while no infile has been given, -s and file names for the infile and the
# outfile, and nothing for the strings, for the number after -S and -l, or
# after the fourth parameter.

function __vop_candidates
    set -l options \
        a 'append the output to the end of the outfile' \
        A 'the find and replace strings are comma-separated byte values' \
        b 'accept binary data (zero bytes)' \
        c 'print the number of occurrences after the output' \
        e 'show examples' \
        h 'show the usage screen' \
        i 'ignore case' \
        l 'work on at most n bytes of the input (n follows)' \
        o 'overwrite an existing outfile' \
        p 'print the 0-based position of every occurrence after the output' \
        S 'start at byte n of the input (n follows)' \
        v 'show the version'
    set -l names $options[(seq 1 2 (count $options))]
    set -l words (commandline -opc)
    set -e words[1]
    # Options count only before the infile, and -S and -l take the next word.
    set -l positional 0
    set -l value_next 0
    for word in $words
        if test $value_next = 1
            set value_next 0
        else if test $positional = 0; and contains -- (string replace -r '^-' '' -- $word) $names
            contains -- $word S -S l -l; and set value_next 1
        else
            set positional (math $positional + 1)
        end
    end
    test $value_next = 1; and return
    switch $positional
        case 0
            for i in (seq 1 2 (count $options))
                printf '%s\t%s\n' $options[$i] $options[(math $i + 1)] -$options[$i] $options[(math $i + 1)]
            end
            printf '%s\t%s\n' -s 'read standard input'
            __fish_complete_path (commandline -ct)
        case 1
            printf '%s\t%s\n' -s 'write standard output'
            __fish_complete_path (commandline -ct)
    end
end

complete -c vop -f -a '(__vop_candidates)'
