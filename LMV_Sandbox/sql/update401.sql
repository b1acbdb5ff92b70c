-- Brings an archive of version 401 or older to 402.

-- Document types a system tag applies to
CREATE TABLE systemtags_doctypes (
    id        INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    systag_id INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE,
    doctype   VARCHAR NOT NULL
);

-- Image size and crop of the last study
CREATE TABLE laststudydata (
    id      INTEGER PRIMARY KEY UNIQUE NOT NULL,
    image_w INTEGER,
    image_h INTEGER,
    crop_x  INTEGER,
    crop_y  INTEGER,
    crop_w  INTEGER,
    crop_h  INTEGER
);

-- The system tags
INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-1, "X501", "Anterior Left", "description", "2010-01-01", "2010-01-01");

INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-2, "X502", "Anterior Right", "description", "2010-01-01", "2010-01-01");

INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-3, "X503", "Posterior Left", "description", "2010-01-01", "2010-01-01");

INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-4, "X504", "Posterior Right", "description", "2010-01-01", "2010-01-01");

INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-5, "X505", "Lateral Left", "description", "2010-01-01", "2010-01-01");

INSERT INTO tags (id, id_lmv, name, description, creation_date, modification_date) VALUES (-6, "X506", "Lateral Right", "description", "2010-01-01", "2010-01-01");

-- Document types of the system tags
INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-1, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-2, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-3, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-4, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-5, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-6, "IMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-1, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-2, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-3, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-4, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-5, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-6, "Plaque");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-1, "StiffnessAndIMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-2, "StiffnessAndIMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-3, "StiffnessAndIMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-4, "StiffnessAndIMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-5, "StiffnessAndIMT");

INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (-6, "StiffnessAndIMT");

