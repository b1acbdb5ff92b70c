-- Archive database, schema version 402.
-- The runner splits this text at every semicolon, so none may stand in a comment or a literal.
-- The default administrator's password hash is bound to :password by the runner.
PRAGMA foreign_keys = off;

BEGIN TRANSACTION;

-- Inside the transaction: a creation cut short leaves no version on a file without tables.
PRAGMA user_version = 402;

-- Analysis documents of a study
CREATE TABLE documents (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL,
    study_id          INTEGER   NOT NULL,
    document_type     VARCHAR   NOT NULL,
    creator_id        INTEGER,
    last_modifier_id  INTEGER,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL,
    notes             VARCHAR,
    FOREIGN KEY (study_id) REFERENCES studies (id) ON DELETE CASCADE,
    FOREIGN KEY (creator_id) REFERENCES operators (id),
    FOREIGN KEY (last_modifier_id) REFERENCES operators (id)
);

-- Files attached to a document
CREATE TABLE documents_files (
    document_id INTEGER      NOT NULL,
    file_id     INTEGER      NOT NULL,
    file_usage  VARCHAR (10),
    PRIMARY KEY (document_id, file_id),
    FOREIGN KEY (document_id) REFERENCES documents (id) ON DELETE CASCADE,
    FOREIGN KEY (file_id) REFERENCES files (id) ON DELETE CASCADE
);

-- Preview text of a document
CREATE TABLE documents_previews (
    document_id INTEGER NOT NULL PRIMARY KEY UNIQUE REFERENCES documents (id) ON DELETE CASCADE,
    preview     VARCHAR
);

-- Tags of a document
CREATE TABLE documents_tags (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id INTEGER NOT NULL,
    tag_id      INTEGER NOT NULL,
    CONSTRAINT association_document_tag_unique UNIQUE (document_id, tag_id),
    FOREIGN KEY (document_id) REFERENCES documents (id) ON DELETE CASCADE,
    FOREIGN KEY (tag_id) REFERENCES tags (id) ON DELETE CASCADE
);

-- Media files of a study
CREATE TABLE files (
    id                INTEGER       PRIMARY KEY AUTOINCREMENT NOT NULL,
    id_lmv            CHAR (16)     NOT NULL,
    name_prefix       VARCHAR (255) NOT NULL,
    ext               VARCHAR (3),
    study_id          INTEGER       NOT NULL,
    creation_date     DATETIME      NOT NULL,
    modification_date DATETIME      NOT NULL,
    FOREIGN KEY (study_id) REFERENCES studies (id) ON DELETE CASCADE
);

CREATE TABLE institutes (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL,
    name              VARCHAR   UNIQUE NOT NULL,
    address_street    VARCHAR,
    address_number    VARCHAR,
    address_city      VARCHAR,
    address_zip       VARCHAR,
    address_region    VARCHAR,
    address_country   VARCHAR,
    telephone_number  VARCHAR,
    fax_number        VARCHAR,
    email             VARCHAR,
    picture           BLOB,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL
);

-- Recently used institutes
CREATE TABLE lastinstitute (
    id      INTEGER  PRIMARY KEY AUTOINCREMENT,
    inst_id INTEGER  NOT NULL,
    lastlog DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (inst_id) ON CONFLICT REPLACE,
    FOREIGN KEY (inst_id) REFERENCES institutes (id) ON DELETE CASCADE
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

-- Last login per user name
CREATE TABLE lastlog (
    username VARCHAR  PRIMARY KEY UNIQUE NOT NULL,
    lastlog  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (username) ON CONFLICT REPLACE
);

-- Remembered protocols
CREATE TABLE lastprotocols (
    protocol_id INTEGER NOT NULL UNIQUE ON CONFLICT REPLACE REFERENCES protocols (id) ON DELETE CASCADE PRIMARY KEY ON CONFLICT REPLACE
);

-- Operators with their login data
CREATE TABLE operators (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL,
    username          VARCHAR   UNIQUE NOT NULL,
    password          VARCHAR,
    first_name        VARCHAR,
    middle_name       VARCHAR,
    last_name         VARCHAR,
    permissions       INTEGER   NOT NULL DEFAULT 0,
    password_hint     VARCHAR,
    picture           BLOB,
    birthdate         DATE,
    telephone_number  VARCHAR,
    email             VARCHAR,
    active            BOOLEAN   DEFAULT (1),
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL
);

CREATE TABLE patients (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL UNIQUE,
    first_name        VARCHAR,
    middle_name       VARCHAR,
    last_name         VARCHAR,
    sex               VARCHAR,
    birthdate         DATE,
    address_street    VARCHAR,
    address_number    VARCHAR,
    address_city      VARCHAR,
    address_zip       VARCHAR,
    address_region    VARCHAR,
    address_country   VARCHAR,
    telephone_number  VARCHAR,
    email             VARCHAR,
    fiscal_code       VARCHAR,
    keywords          VARCHAR,
    notes             VARCHAR,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL
);

-- Analysis modules met by the program
CREATE TABLE plugins (
    uuid    VARCHAR PRIMARY KEY UNIQUE NOT NULL,
    name    VARCHAR NOT NULL,
    version VARCHAR NOT NULL
);

CREATE TABLE protocols (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) UNIQUE NOT NULL,
    name              VARCHAR   NOT NULL UNIQUE,
    description       VARCHAR,
    picture           BLOB,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL
);

CREATE TABLE studies (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL,
    plugin_uuid       VARCHAR   NOT NULL,
    study_type        VARCHAR   NOT NULL,
    patient_id        INTEGER,
    institute_id      INTEGER,
    creator_id        INTEGER,
    last_modifier_id  INTEGER,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL,
    notes             VARCHAR,
    FOREIGN KEY (plugin_uuid) REFERENCES plugins (uuid),
    FOREIGN KEY (patient_id) REFERENCES patients (id),
    FOREIGN KEY (institute_id) REFERENCES institutes (id),
    FOREIGN KEY (creator_id) REFERENCES operators (id),
    FOREIGN KEY (last_modifier_id) REFERENCES operators (id)
);

-- Protocols of a study
CREATE TABLE studies_protocols (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    study_id    INTEGER,
    protocol_id INTEGER,
    CONSTRAINT association_study_protocol_unique UNIQUE (study_id, protocol_id),
    FOREIGN KEY (study_id) REFERENCES studies (id) ON DELETE CASCADE,
    FOREIGN KEY (protocol_id) REFERENCES protocols (id) ON DELETE CASCADE
);

CREATE TABLE tags (
    id                INTEGER   PRIMARY KEY AUTOINCREMENT,
    id_lmv            CHAR (16) NOT NULL UNIQUE,
    name              VARCHAR   NOT NULL UNIQUE,
    description       VARCHAR,
    picture           BLOB,
    creation_date     DATETIME  NOT NULL,
    modification_date DATETIME  NOT NULL
);

-- Document types a system tag applies to
CREATE TABLE systemtags_doctypes (
    id        INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    systag_id INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE,
    doctype   VARCHAR NOT NULL
);

-- Indexes of the archive lists and of the cascading deletes
CREATE INDEX documents_study_id_index ON documents (study_id);

CREATE INDEX documents_tags_tag_id_index ON documents_tags (tag_id, document_id);

CREATE INDEX documents_files_file_id_index ON documents_files (file_id);

CREATE INDEX files_study_id_index ON files (study_id);

CREATE INDEX studies_patient_id_index ON studies (patient_id);

CREATE INDEX studies_protocols_protocol_id_index ON studies_protocols (protocol_id);

CREATE INDEX documents_id_lmv_index ON documents (id_lmv);

CREATE INDEX studies_id_lmv_index ON studies (id_lmv);

CREATE INDEX studies_creation_date_index ON studies (creation_date);

CREATE INDEX documents_creation_date_index ON documents (creation_date);

-- The default administrator
INSERT INTO operators (id_lmv, username, password, first_name, middle_name, last_name, permissions, password_hint, creation_date, modification_date)
VALUES ("X1234", 'doziv', :password, 'Admin', NULL, 'Admin', 15, 'doziv', datetime('now'), datetime('now'));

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

COMMIT TRANSACTION;

PRAGMA foreign_keys = on;
