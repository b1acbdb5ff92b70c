#!/usr/bin/env bash
# Prints SQL that fills an archive with a sample of <count> studies of one module (patients,
# institutes, protocols, documents with system tags), for pictures and timings of the archive
# screens: scripts/archive_fixture_sql.sh <count> <module uuid> <study type> | sqlite3 <archive>
set -euo pipefail
count="${1:-50}"
uuid="$2"
type="$3"
firsts=(Anna Bruno Carla Dario Elena Fabio Giulia Hugo Irene Luca Marta Nico Olga Paolo Rita Sara)
lasts=(Bianchi Rossi Ferrari Esposito Romano Colombo Ricci Marino Greco Bruno Gallo Conti Costa Giordano)
echo "BEGIN;"
echo "INSERT INTO institutes (id_lmv, name, creation_date, modification_date) VALUES ('I1', 'Vascular Lab North', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z');"
echo "INSERT INTO institutes (id_lmv, name, creation_date, modification_date) VALUES ('I2', 'City Hospital', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z');"
echo "INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES ('PR1', 'Carotid screening', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z');"
echo "INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES ('PR2', 'Follow-up', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z');"
for ((i = 1; i <= count; ++i)); do
  first=${firsts[$((i % ${#firsts[@]}))]}
  last=${lasts[$((i * 7 % ${#lasts[@]}))]}
  sex=$([ $((i % 3)) -eq 0 ] && echo F || ([ $((i % 3)) -eq 1 ] && echo M || echo U))
  year=$((1940 + i * 37 % 60))
  month=$(printf %02d $((1 + i % 12)))
  day=$(printf %02d $((1 + i % 28)))
  stamp=$(printf "2024-%02d-%02dT%02d:%02d:00.000Z" $((1 + i % 12)) $((1 + i * 3 % 28)) $((8 + i % 9)) $((i * 7 % 60)))
  code=$(printf "%04d%02d%02d%02d%02d%02d" 2024 $((1 + i % 12)) $((1 + i * 3 % 28)) $((8 + i % 9)) $((i * 7 % 60)) $((i % 60)))
  echo "INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, modification_date) VALUES ('PT$(printf %04d $i)', '$first', '$last', '$sex', '$year-$month-$day', '$stamp', '$stamp');"
  echo "INSERT INTO studies (id_lmv, plugin_uuid, study_type, patient_id, institute_id, creator_id, last_modifier_id, creation_date, modification_date) VALUES ('S$code', '$uuid', '$type', last_insert_rowid(), $((1 + i % 2)), 1, 1, '$stamp', '$stamp');"
  echo "INSERT INTO studies_protocols (study_id, protocol_id) VALUES ((SELECT MAX(id) FROM studies), $((1 + i % 2)));"
  for ((d = 0; d < 1 + i % 3; ++d)); do
    doctype=$([ $d -eq 1 ] && echo Plaque || echo IMT)
    echo "INSERT INTO documents (id_lmv, study_id, document_type, creator_id, last_modifier_id, creation_date, modification_date) VALUES ('D${code}$d', (SELECT MAX(id) FROM studies), '$doctype', 1, 1, '$stamp', '$stamp');"
    echo "INSERT INTO documents_tags (document_id, tag_id) VALUES (last_insert_rowid(), -$((1 + (i + d) % 6)));"
  done
done
echo "COMMIT;"
